// The platform's basic types and the set template.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Dynamic arrays shared across the tree.
using TIntegerDynArray = std::vector<int32_t>;
using TSmallIntDynArray = std::vector<int16_t>;
using TBooleanDynArray = std::vector<uint8_t>;
using TStringDynArray = std::vector<std::string>;
using TByteDynArray = std::vector<uint8_t>;

class TObject;
// An event with no arguments but its sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// A set of up to 256 members of an enumeration (the platform's "set of").
template <typename E, std::size_t N = 256>
class TSet {
    static_assert(std::is_enum_v<E>, "TSet holds enumeration members");

public:
    TSet() = default;
    TSet(std::initializer_list<E> members) {
        for (E m : members) Include(m);
    }
    bool Contains(E m) const { return bits_.test(Index(m)); }
    TSet& Include(E m) { bits_.set(Index(m)); return *this; }
    TSet& Exclude(E m) { bits_.reset(Index(m)); return *this; }
    bool Empty() const { return bits_.none(); }
    TSet operator+(const TSet& o) const { TSet r; r.bits_ = bits_ | o.bits_; return r; }
    TSet operator-(const TSet& o) const { TSet r; r.bits_ = bits_ & ~o.bits_; return r; }
    TSet operator*(const TSet& o) const { TSet r; r.bits_ = bits_ & o.bits_; return r; }
    TSet& operator+=(const TSet& o) { bits_ |= o.bits_; return *this; }
    TSet& operator-=(const TSet& o) { bits_ &= ~o.bits_; return *this; }
    TSet& operator<<(E m) { return Include(m); }
    TSet& operator>>(E m) { return Exclude(m); }
    bool operator==(const TSet& o) const { return bits_ == o.bits_; }
    bool operator!=(const TSet& o) const { return bits_ != o.bits_; }
    // Every member of this set is in o.
    bool SubsetOf(const TSet& o) const { return (bits_ & ~o.bits_).none(); }
    // The members as a bit mask (member i at bit i), for storing sets as numbers.
    uint64_t ToMask() const { return (bits_ & std::bitset<N>(~0ULL)).to_ullong(); }
    static TSet FromMask(uint64_t mask) { TSet r; r.bits_ = std::bitset<N>(mask); return r; }

private:
    static std::size_t Index(E m) { return static_cast<std::size_t>(m); }
    std::bitset<N> bits_;
};
