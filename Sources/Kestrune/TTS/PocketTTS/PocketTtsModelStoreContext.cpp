/*
 * Keeps one store pointer per thread, which a scoped binding sets and puts back.
 */
#include "PocketTtsModelStoreContext.h"

#include "PocketTTSError.h"

namespace kestrune::PocketTtsSynthesizer {

namespace {

thread_local PocketTtsModelStore* currentStore = nullptr;

} // namespace

// The old pointer is saved before the overwrite, so nested bindings unwind correctly when
// destroyed in reverse order. The store is not owned and must outlive the binding.
ModelStoreBinding::ModelStoreBinding(PocketTtsModelStore& store) : previous_(currentStore) {
    currentStore = &store;
}

ModelStoreBinding::~ModelStoreBinding() {
    currentStore = previous_;
}

PocketTtsModelStore* boundModelStore() {
    return currentStore;
}

PocketTtsModelStore& requireModelStore() {
    if (currentStore == nullptr) {
        throw PocketTTSError::processingFailed(
            "PocketTtsSynthesizer requires a model store context.");
    }
    return *currentStore;
}

} // namespace kestrune::PocketTtsSynthesizer
