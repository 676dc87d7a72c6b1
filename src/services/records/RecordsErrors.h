#pragma once

#include "core/Failure.h"

namespace quenlith {

// Failures of the records layer. Callers tell them apart by type.
class RecordsError : public Failure {
public:
    using Failure::Failure;
};

// The store that keeps these records is not open (it failed to open at
// start-up, or another process holds it). Nothing was written.
class RecordsUnavailableError : public RecordsError {
public:
    using RecordsError::RecordsError;
};

// Another Quenlith process (the window, or the command line) holds the store.
// Its files are not damaged and were left as they are.
class RecordsInUseError : public RecordsError {
public:
    using RecordsError::RecordsError;
};

// A write reached the store and failed (disk full, file size limit, a key too
// long); the store is as it was before the write.
class RecordWriteError : public RecordsError {
public:
    using RecordsError::RecordsError;
};

// A store file holds a record this version cannot read; it is left as it is.
class StoreFileFormatError : public RecordsError {
public:
    using RecordsError::RecordsError;
};

} // namespace quenlith
