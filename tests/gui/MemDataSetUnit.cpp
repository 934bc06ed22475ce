// The record-set tests' in-memory dataset, compiled into this program too so
// the data-aware controls run over the same dataset.
#include "db/MemDataSet.cpp"
