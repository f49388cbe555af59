// Background work: blocking work (a flush to disk, a checkpoint of a
// database on a connection of its own) that would hold up every caller if
// it ran on the host's thread.
#ifndef NV_HOST_BACKGROUND_H_
#define NV_HOST_BACKGROUND_H_

#ifdef __cplusplus
extern "C" {
#endif

// Runs work(arg) on one of the host's worker threads, and then done(arg)
// on the host's thread, with no current user (as a timer routine runs);
// events that done queues are delivered after it. Call it on the host's
// thread only. Either routine may be null.
//
// work runs beside the host's thread: it may call no host routine at all
// (no output, no data-file call, no rtkick) and may touch nothing that the
// host's thread touches unless it guards it itself. Jobs may run at the
// same time on several workers and finish in any order; done follows its
// own work, never another job's, and a module that needs an order waits
// for one job's done before it starts the next.
//
// Every job finishes: when the host shuts down it waits for the work that
// is still running and calls its done before any module's shutdown
// routine, and a job started from then on (by a shutdown routine) runs at
// once, work and done, before nv_rtbackground returns. The tests' host
// runs a job only when the test lets it (never by the clock), so that a
// test can look between a job's start and its work.
void nv_rtbackground(void (*work)(void* arg), void (*done)(void* arg), void* arg);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_BACKGROUND_H_
