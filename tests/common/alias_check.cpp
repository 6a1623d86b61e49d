/*
 * Repeats one routine call with two of its record arguments tied together and compares the outcome
 * with a reference. checkAliasing goes through the pairs of roles and picks outputAsInput,
 * stateAsOther or scratchAsOther. These build a new Run for each arrangement, so nothing one call
 * changed reaches the next; within a Run they redirect a pointer or turn a record into a lent
 * view, then call. Snapshots keep their own copy of the values, because the records go away with
 * their Run. Comparison is bit for bit, so a case must fill its records with the same contents
 * each time.
 */
#include "alias_check.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace dsptest {

namespace {

int64_t doubles(const dsp_object *v) {
    if (v->points <= 0) return 0;
    // Widening before the multiplication keeps large complex counts from overflowing int. The 0
    // returned above for an empty record is what callers read as no buffer to share.
    return v->complex ? int64_t(v->points) * 2 : int64_t(v->points);
}

// A record's fields and values.
struct Snapshot {
    // A plain struct copy: its data pointer still names the record's buffer and serves only for
    // comparing addresses. The numbers to compare are in values.
    dsp_object fields;
    std::vector<double> values;
};

Snapshot snapshot(const dsp_object *v) {
    Snapshot s{*v, {}};
    if (v->data != nullptr) s.values.assign(v->data, v->data + doubles(v));
    return s;
}

// Shape, spacing and values bit for bit (a result compared with the
// reference's).
void expectSameResult(const dsp_object *got, const Snapshot &want, const std::string &what) {
    ASSERT_EQ(got->points, want.fields.points) << what;
    ASSERT_EQ(got->complex != 0, want.fields.complex != 0) << what;
    // memcmp tells -0.0 from 0.0 and lets equal NaN patterns match, which == would not.
    EXPECT_EQ(std::memcmp(&got->delta, &want.fields.delta, sizeof(double)), 0)
        << what << ": spacing " << got->delta << " vs " << want.fields.delta;
    const int64_t n = doubles(got);
    // Needed before the loop: a record without a buffer has an empty snapshot whatever its point
    // count, and indexing values would run past the end.
    ASSERT_EQ(n, int64_t(want.values.size())) << what;
    for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(std::memcmp(&got->data[i], &want.values[size_t(i)], sizeof(double)), 0)
            << what << " at double " << i << ": " << got->data[i] << " vs " << want.values[size_t(i)];
}

// Nothing changed: every field (buffer and count included) and the values.
void expectUntouched(const dsp_object *got, const Snapshot &before, const std::string &what) {
    EXPECT_EQ(got->data, before.fields.data) << what;
    EXPECT_EQ(got->allocated, before.fields.allocated) << what;
    EXPECT_EQ(got->tag, before.fields.tag) << what;
    expectSameResult(got, before, what);
}

// InOut counts as output and as input, so two such records are tried in both orders.
bool isOutput(Role r) { return r == Role::Out || r == Role::InOut; }
bool isInput(Role r) { return r == Role::In || r == Role::InOut; }

const char *roleName(Role r) {
    switch (r) {
    case Role::In: return "in";
    case Role::Out: return "out";
    case Role::InOut: return "inout";
    case Role::State: return "state";
    case Role::Scratch: return "scratch";
    }
    return "?";
}

std::string slot(const AliasCase &c, int k) { return std::to_string(k) + "(" + roleName(c.roles[size_t(k)]) + ")"; }

struct Run {
    std::unique_ptr<AliasSetup> setup;
    // Starts with each argument at its own record. The checks redirect entries here, while the
    // setup goes on owning the records, so redirecting does not change who releases them.
    std::vector<dsp_object *> ptr;
    explicit Run(const AliasCase &c) : setup(c.make()) {
        for (size_t k = 0; k < c.roles.size(); ++k) ptr.push_back(setup->record(int(k)));
    }
    int call() { return setup->call(ptr.data()); }
    std::vector<Snapshot> snapshots() const {
        std::vector<Snapshot> s;
        for (const dsp_object *p : ptr) s.push_back(snapshot(p));
        return s;
    }
};

// Record o takes the contents of record i, with a buffer of exactly the
// required size.
void copyExactly(dsp_object *o, const dsp_object *i) {
    // Without this, dsp_destroy would take the source away before the copy.
    if (o == i) return;
    dsp_destroy(o);
    ASSERT_EQ(dsp_copy(o, i), 0);
}

// Turns v into a lent view of owner's buffer with owner's shape.
void makeLentView(dsp_object *v, const dsp_object *owner) {
    // The buffer v had must go first, since its pointer is overwritten below. An allocated count
    // of 0 marks the new one as borrowed, so that it is given back through its owner only.
    dsp_destroy(v);
    v->data = owner->data;
    v->points = owner->points;
    v->complex = owner->complex;
    v->delta = owner->delta;
    v->allocated = 0;
}

// The reference result of output o when it starts as a copy of input i,
// on separate records.
std::vector<Snapshot> reference(const AliasCase &c, int o, int i, int *rc) {
    // Output o takes the contents of i because in the shared run both arguments start with them;
    // for an InOut output the old contents affect the result.
    Run r(c);
    copyExactly(r.ptr[size_t(o)], r.ptr[size_t(i)]);
    *rc = r.call();
    return r.snapshots();
}

void outputAsInput(const AliasCase &c, int o, int i) {
    int rcRef = 0;
    const std::vector<Snapshot> want = reference(c, o, i, &rcRef);
    const std::string what = c.name + ": " + slot(c, o) + " == " + slot(c, i);
    {
        Run r(c);
        dsp_object *shared;
        // A fixed record cannot be swapped out, so the output is pointed at it. Otherwise the
        // output's record is used, filled with the input's contents.
        if (r.setup->fixedHome(i)) {
            shared = r.ptr[size_t(i)];
        } else {
            shared = r.ptr[size_t(o)];
            copyExactly(shared, r.ptr[size_t(i)]);
        }
        r.ptr[size_t(o)] = r.ptr[size_t(i)] = shared;
        ASSERT_EQ(r.call(), rcRef) << what;
        if (rcRef != 0) return;
        expectSameResult(shared, want[size_t(o)], what);
        for (size_t k = 0; k < c.roles.size(); ++k)
            if (int(k) != o && int(k) != i && c.roles[k] != Role::Scratch)
                expectSameResult(r.ptr[k], want[k], what + ", record " + slot(c, int(k)));
    }
    {
        Run r(c);
        dsp_object *out = r.ptr[size_t(o)];
        dsp_object *in = r.ptr[size_t(i)];
        if (doubles(in) == 0) return; // no buffer to share
        copyExactly(out, in);
        // The record addresses now differ while the buffer is the same, so a routine comparing
        // only record pointers would miss the overlap, and one that reallocates out before it has
        // read in would lose its input.
        makeLentView(in, out);
        const std::string how = c.name + ": " + slot(c, i) + " a lent view of " + slot(c, o);
        ASSERT_EQ(r.call(), rcRef) << how;
        if (rcRef != 0) return;
        expectSameResult(out, want[size_t(o)], how);
        for (size_t k = 0; k < c.roles.size(); ++k)
            if (int(k) != o && int(k) != i && c.roles[k] != Role::Scratch)
                expectSameResult(r.ptr[k], want[k], how + ", record " + slot(c, int(k)));
    }
}

using Judge = std::function<void(Run &r, const std::vector<Snapshot> &before, int rc, const std::string &what)>;

// Runs the call with record s given as record x (the same record, then a
// lent view of x's buffer) and lets judge look at the outcome.
void withRecordAs(const AliasCase &c, int s, int x, const Judge &judge) {
    if (!(c.make()->fixedHome(s) && c.make()->fixedHome(x))) { // two members cannot be one record
        Run r(c);
        dsp_object *shared;
        if (r.setup->fixedHome(s)) {
            shared = r.ptr[size_t(s)];
            copyExactly(shared, r.ptr[size_t(x)]);
        } else {
            shared = r.ptr[size_t(x)];
        }
        r.ptr[size_t(s)] = r.ptr[size_t(x)] = shared;
        // Taken after the arguments are tied together, so that the arrangement itself does not
        // count as a change.
        const std::vector<Snapshot> before = r.snapshots();
        const int rc = r.call();
        judge(r, before, rc, c.name + ": " + slot(c, s) + " == " + slot(c, x));
    }
    Run r(c);
    const dsp_object *owner = r.ptr[size_t(x)];
    if (doubles(owner) == 0) return;
    makeLentView(r.ptr[size_t(s)], owner);
    const std::vector<Snapshot> before = r.snapshots();
    const int rc = r.call();
    judge(r, before, rc, c.name + ": " + slot(c, s) + " a lent view of " + slot(c, x));
}

// A state record given as another argument: -1, nothing changed.
void stateAsOther(const AliasCase &c, int s, int x) {
    withRecordAs(c, s, x, [&](Run &r, const std::vector<Snapshot> &before, int rc, const std::string &what) {
        EXPECT_EQ(rc, -1) << what;
        for (size_t k = 0; k < c.roles.size(); ++k)
            expectUntouched(r.ptr[k], before[k], what + ", record " + slot(c, int(k)));
    });
}

// A scratch record given as another argument: the results of a separate
// scratch record.
void scratchAsOther(const AliasCase &c, int s, int x) {
    std::vector<Snapshot> want;
    {
        Run r(c);
        ASSERT_EQ(r.call(), 0);
        want = r.snapshots();
    }
    withRecordAs(c, s, x, [&](Run &r, const std::vector<Snapshot> &, int rc, const std::string &what) {
        ASSERT_EQ(rc, 0) << what;
        // The scratch record is skipped under its own number, but when it is the same record as x
        // it is still compared as x.
        for (size_t k = 0; k < c.roles.size(); ++k)
            if (c.roles[k] != Role::Scratch || int(k) == x)
                expectSameResult(r.ptr[k], want[k], what + ", record " + slot(c, int(k)));
    });
}

struct PlainSetup : AliasSetup {
    // Sized once and not resized afterwards, so the addresses handed out by record() stay valid.
    std::vector<dsp_object> records;
    std::function<int(dsp_object *const *)> fn;
    PlainSetup(size_t n, const std::function<void(int, dsp_object *)> &fill, std::function<int(dsp_object *const *)> f)
        : records(n), fn(std::move(f)) {
        for (size_t k = 0; k < n; ++k) {
            dsp_init(&records[k]);
            fill(int(k), &records[k]);
        }
    }
    ~PlainSetup() override {
        for (dsp_object &v : records) dsp_destroy(&v);
    }
    dsp_object *record(int k) override { return &records[size_t(k)]; }
    int call(dsp_object *const *r) override { return fn(r); }
};

} // namespace

AliasCase plainCase(std::string name, std::vector<Role> roles, std::function<void(int, dsp_object *)> fill,
                    std::function<int(dsp_object *const *)> call) {
    // Read before roles is moved from below; after that its size can no longer be relied on.
    const size_t n = roles.size();
    return {std::move(name), std::move(roles),
            [n, fill, call]() -> std::unique_ptr<AliasSetup> { return std::make_unique<PlainSetup>(n, fill, call); }};
}

void checkAliasing(const AliasCase &c) {
    const int n = int(c.roles.size());
    {
        // The separate call itself must succeed, or the case tests nothing.
        Run r(c);
        ASSERT_EQ(r.call(), 0) << c.name << ": the call on separate records";
    }
    // With roles In, Out, State the pairs tried are Out as In, then State as In and State as Out.
    for (int o = 0; o < n; ++o) {
        if (!isOutput(c.roles[size_t(o)])) continue;
        for (int i = 0; i < n; ++i)
            if (i != o && isInput(c.roles[size_t(i)])) outputAsInput(c, o, i);
    }
    for (int s = 0; s < n; ++s) {
        const Role role = c.roles[size_t(s)];
        if (role != Role::State && role != Role::Scratch) continue;
        for (int x = 0; x < n; ++x) {
            if (x == s) continue;
            if (role == Role::State)
                stateAsOther(c, s, x);
            else if (c.roles[size_t(x)] != Role::State) // a state record is refused
                scratchAsOther(c, s, x);
        }
    }
}

void fillRandom(dsp_object *v, int n, bool complexFlag, unsigned seed, double lo, double hi, double delta) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(lo, hi);
    v->points = n;
    v->complex = complexFlag ? 1 : 0;
    v->delta = delta;
    // The point count and the complex flag have to be set first: dsp_alloc gets nothing but the
    // record to work out the size from.
    ASSERT_EQ(dsp_alloc(v), 0);
    for (int64_t i = 0; i < doubles(v); ++i) v->data[i] = u(gen);
}

void fillValues(dsp_object *v, const std::vector<double> &values, bool complexFlag, double delta) {
    v->complex = complexFlag ? 1 : 0;
    // Complex values come as re, im pairs, so their number must be even: six values make three
    // points.
    v->points = int(complexFlag ? values.size() / 2 : values.size());
    v->delta = delta;
    ASSERT_EQ(dsp_alloc(v), 0);
    for (size_t i = 0; i < values.size(); ++i) v->data[i] = values[i];
}

} // namespace dsptest
