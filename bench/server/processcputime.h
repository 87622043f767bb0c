#ifndef TAVIK_BENCH_PROCESSCPUTIME_H
#define TAVIK_BENCH_PROCESSCPUTIME_H

#include <QtGlobal>

// The CPU time (user and system, in seconds) processes have used so far, so that a load's
// cost can be told apart on the generator's side and on the server's.
class ProcessCpuTime
{
public:
    // This process, all its threads.
    static double ofThisProcess();
    // Another process, all its threads; 0 when it cannot be read.
    static double of(qint64 pid);
    // That process and its children running now, such as nginx's workers under their master.
    static double withChildren(qint64 pid);
};

#endif
