#pragma once

namespace quenlith {

class StoreRegistry;

// Opens the four data stores in their fixed order, each with its own recovery
// (a damaged store is deleted and created empty), then the settings store.
// A store held by another process is left closed and untouched.
void openStoresAtStartup(StoreRegistry &stores);

} // namespace quenlith
