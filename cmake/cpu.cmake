# Build steps of this part of the tree; filled as the part lands.
