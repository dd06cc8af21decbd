#pragma once
// The store part of kuravio-bench.
#include <QString>

// Generates a data folder below `programFolder`, then measures LoadAllData, the ward
// switch, a booking posted by hand, SaveAllData and the memory of loading.
int runStoreBench(const QString &programFolder, int wards, int bookings, int runs);
// The memory run in a fresh process: loads the folder and prints VmRSS, VmHWM, bookings.
int storeLoadOnly(const QString &programFolder);
