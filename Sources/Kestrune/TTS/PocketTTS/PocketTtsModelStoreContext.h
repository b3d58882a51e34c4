#pragma once

#include "PocketTtsModelStore.h"

#include <utility>

// The model store the synthesis entries use, bound to the calling thread for
// the duration of an operation.
namespace kestrune::PocketTtsSynthesizer {

// Binds `store` to the current thread until destroyed, then restores the
// binding it replaced.
class ModelStoreBinding {
public:
    explicit ModelStoreBinding(PocketTtsModelStore& store);
    ~ModelStoreBinding();
    ModelStoreBinding(const ModelStoreBinding&) = delete;
    ModelStoreBinding& operator=(const ModelStoreBinding&) = delete;

private:
    PocketTtsModelStore* previous_;
};

// The store bound to the current thread, or null.
PocketTtsModelStore* boundModelStore();

// The bound store; throws PocketTTSError (processingFailed) "PocketTtsSynthesizer
// requires a model store context." when none is bound.
PocketTtsModelStore& requireModelStore();

// Runs `operation` with `store` bound and returns its result; its errors
// pass through.
template <typename Operation>
decltype(auto) withModelStore(PocketTtsModelStore& store, Operation&& operation) {
    const ModelStoreBinding binding(store);
    return std::forward<Operation>(operation)();
}

} // namespace kestrune::PocketTtsSynthesizer
