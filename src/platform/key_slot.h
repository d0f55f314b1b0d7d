#pragma once
#include <mutex>
#include <utility>

#include "platform/key.h"

namespace vuzad {

// The one-key slot: a key that arrives before the previous one was read
// replaces it; reading empties the slot.
class KeySlot {
public:
    void put(Key key) {
        std::lock_guard<std::mutex> g(lock_);
        key_ = key;
    }
    Key take() {
        std::lock_guard<std::mutex> g(lock_);
        return std::exchange(key_, NoKey);
    }

private:
    std::mutex lock_;
    Key key_;
};

}  // namespace vuzad
