#pragma once

#include <QObject>

namespace quenlith {
class LibrarySearch;
}
namespace quenlith::library {
class LibraryState;
}

namespace quenlith::runs {

// The library's search in the text of the transcripts: each search typed is
// handed to the library search, and its answer (for the search still typed)
// becomes the library's text matches; a change of the index asks again.
class LibraryTextSearch : public QObject {
    Q_OBJECT
public:
    LibraryTextSearch(LibrarySearch &search, library::LibraryState &library, QObject *parent = nullptr);

private:
    void ask();

    LibrarySearch &_search;
    library::LibraryState &_library;
};

} // namespace quenlith::runs
