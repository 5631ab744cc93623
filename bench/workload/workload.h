/* Runs the benchmark workload and leaves four result longs in result. */
#ifndef WORKLOAD_H
#define WORKLOAD_H
void workload(unsigned int* result);
#endif
