// The record-set tests' in-memory dataset, for the data-aware picture.
#include "db/MemDataSet.cpp"
