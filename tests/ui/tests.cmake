# The picture tests read what the build generates into the run folder.
add_dependencies(test_ui assets)
