// Resident memory of one process that opens one generated database.
//
//   nv_bench memory ROOT NAME module|raw
//
// "module": a scripted host loads the module over the database, lets it
// make its delayed open and then serves 100,000 random draws through the
// exports (a random category, every fifth "GENERAL"). "raw": the floor's
// own connection to the natural file makes the same draws. Prints one JSON line:
// {"db":..., "side":..., "kib":...}, the growth of VmRSS from before the
// host (or the connection) started to after the reads. One process per
// measurement, so that the numbers do not mix.
#ifndef NV_BENCH_BENCH_MEMORY_H_
#define NV_BENCH_BENCH_MEMORY_H_

int memory_probe(int argc, char** argv);

// VmRSS of this process in KiB (0 when unknown).
long resident_kib();

#endif  // NV_BENCH_BENCH_MEMORY_H_
