// The record-set tests' in-memory dataset, compiled into this program too so
// the enhanced grids run over the same dataset.
#include "db/MemDataSet.cpp"
