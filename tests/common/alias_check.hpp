// Aliasing checks for routines with several record arguments: every output
// given as each input record, and each input given as a lent view of the
// output's owned buffer, must give what the same call gives on separate
// copies; a state record (history, phase, filter state) given as another
// argument, or sharing its buffer, must be refused with -1 and change
// nothing; a scratch record so given must not change any result.
#pragma once

#include "libdsp.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dsptest {

enum class Role {
    In,    // read only
    Out,   // written
    InOut, // read and written
    State, // caller-held state: must not alias another argument
    Scratch, // work vector: may alias anything, its contents afterwards are free
};

// The records of one call, built afresh for every run of a case.
struct AliasSetup {
    virtual ~AliasSetup() = default;
    // The home of record k, holding its initial contents.
    virtual dsp_object *record(int k) = 0;
    // True when record k lives inside a structure of the call (it cannot be
    // replaced by another record, others are pointed at it instead).
    virtual bool fixedHome(int) const { return false; }
    // The call on the records r[0..n-1].
    virtual int call(dsp_object *const *r) = 0;
};

struct AliasCase {
    std::string name;
    std::vector<Role> roles;
    std::function<std::unique_ptr<AliasSetup>()> make;
};

// A case over plain records: fill(k, v) gives record k (initialised,
// empty) its contents; call runs the routine.
AliasCase plainCase(std::string name, std::vector<Role> roles, std::function<void(int, dsp_object *)> fill,
                    std::function<int(dsp_object *const *)> call);

// Runs every aliasing check of the case (gtest failures name the case and
// the arrangement).
void checkAliasing(const AliasCase &c);

// Record builders for the fills: n points uniform in [lo, hi) (imaginary
// parts too when complexFlag), from a seed.
void fillRandom(dsp_object *v, int n, bool complexFlag, unsigned seed, double lo = -1.0, double hi = 1.0,
                double delta = 1.0);
void fillValues(dsp_object *v, const std::vector<double> &values, bool complexFlag = false, double delta = 1.0);

} // namespace dsptest
