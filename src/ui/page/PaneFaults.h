#pragma once

namespace quenlith::page {

// Faults tests switch on to reach the page's fallbacks: building the normal
// library or review pane fails, as it would when a panel cannot be drawn.
struct PaneFaults {
    bool libraryPane = false;
    bool reviewPane = false;
    bool body = false;
};

PaneFaults &paneFaults();

} // namespace quenlith::page
