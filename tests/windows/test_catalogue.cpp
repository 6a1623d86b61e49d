// Window catalogue: the name table in both directions and the cosine-sum
// coefficient sets, compared entry by entry with the published values.
#include "testing.hpp"
#include "windows/windows.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cmath>
#include <string>
#include <vector>

namespace {

// One row of the expected table. Several rows may share a code, and the first row of a code holds
// the name that the code-to-name lookup has to return, so the row order matters as well as the
// content.
struct Name {
    const char *name;
    int code;
};

// Short names in catalogue order; the long names are the same with the
// prefix, upper case.
const std::vector<Name> kShortNames = {
    {"Uniform", 0},   {"Rectangular", 0}, {"None", 0},      {"P000", 0},
    {"Bartlett", 1},  {"Triangular", 1},  {"Hann", 2},      {"P110", 2},
    {"Hamming", 3},   {"P100", 3},        {"Blackman", 4},  {"Blackman_Harris3", 5},
    {"P200", 5},      {"Blackman_Harris4", 6}, {"P310", 6}, {"Lowleak", 6},
    {"Gausstop", 7},  {"P400", 7},        {"Flat4", 8},     {"P301", 8},
    {"Flattop", 9},   {"Flat5", 9},       {"P401", 9},      {"Flat6", 10},
    {"P511", 10},     {"Flat7", 11},      {"P611", 11},     {"P501", 12},
    {"P601", 13},     {"Kaiser70", 14},   {"Kaiser80", 15}, {"Kaiser90", 16},
    {"Kaiser100", 17}, {"Kaiser110", 18}, {"Kaiser120", 19}, {"Gauss60", 20},
    {"Gauss70", 21},  {"Gauss80", 22},    {"Riemann", 23},  {"Sinc_Lobe", 23},
};

// Works on its own copy of the text. The cast to unsigned char is needed because toupper is
// undefined for negative char values other than EOF.
std::string upper(std::string s) {
    for (char &c : s) c = char(std::toupper((unsigned char)c));
    return s;
}
std::string lower(std::string s) {
    for (char &c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

// The library table is read as 80 entries: short name i at index i, its long form at 40 + i. For
// example Blackman_Harris3 is entry 11, so DSP_WINDOW_BLACKMAN_HARRIS3 must be entry 51, and both
// carry code 5.
TEST(WindowNames, TableHoldsShortThenLongNamesInOrder) {
    // Has to stop the test on a mismatch: the loop below runs to a literal 40 and would read past
    // the end of a shorter list.
    ASSERT_EQ(kShortNames.size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        EXPECT_STREQ(dsp::kWindowNames[i].name, kShortNames[i].name) << i;
        EXPECT_EQ(dsp::kWindowNames[i].code, kShortNames[i].code) << i;
        const std::string longName = "DSP_WINDOW_" + upper(kShortNames[i].name);
        EXPECT_EQ(std::string(dsp::kWindowNames[40 + i].name), longName) << i;
        EXPECT_EQ(dsp::kWindowNames[40 + i].code, kShortNames[i].code) << i;
    }
}

// Tries five spellings of each name: as listed, all lower, all upper, and the long form in both
// cases. The expected code comes from the same row, so aliases such as Hann and P110 must agree.
TEST(WindowNames, LookupIgnoresCaseAndFindsEveryName) {
    for (const Name &n : kShortNames) {
        for (const std::string &form : {std::string(n.name), lower(n.name), upper(n.name),
                                        "dsp_window_" + lower(n.name), "DSP_WINDOW_" + upper(n.name)}) {
            // No window has the code -7, so a lookup that returns 0 without storing a code is
            // noticed.
            int code = -7;
            EXPECT_EQ(dsp_window_from_str(form.c_str(), &code), 0) << form;
            EXPECT_EQ(code, n.code) << form;
        }
    }
    int code = -7;
    EXPECT_EQ(dsp_window_from_str("dsp_window_flat5", &code), 0);
    EXPECT_EQ(code, 9);
    EXPECT_EQ(dsp_window_from_str("Riemann", &code), 0);
    EXPECT_EQ(code, 23);
    // Near misses: beginnings of real names (Flat, Kaiser), a trailing blank, the bare prefix and
    // the empty text. They show that a name must match as a whole, not by its start.
    for (const char *bad : {"Flat", "", "Hann ", "DSP_WINDOW_", "Kaiser", "Tukey"}) {
        code = -7;
        EXPECT_EQ(dsp_window_from_str(bad, &code), -1) << bad;
        // A failed lookup stores 0 instead of leaving -7. As 0 is also the code of Uniform, a
        // caller can tell failure only from the return value.
        EXPECT_EQ(code, 0) << bad;
    }
    // A null text and a null destination are both refused with -1; the second uses a valid name,
    // so the missing destination alone causes the refusal.
    EXPECT_EQ(dsp_window_from_str(nullptr, &code), -1);
    EXPECT_EQ(dsp_window_from_str("Hann", nullptr), -1);
}

// Walks the rows and checks one name per code. This relies on rows with equal codes standing next
// to each other in kShortNames.
TEST(WindowNames, CodeToNameGivesFirstShortNameAndTruncates) {
    char buf[32];
    int previous = -1;
    for (const Name &n : kShortNames) {
        // Skips the aliases. Code 6 has the rows Blackman_Harris4, P310 and Lowleak, and only the
        // first is compared. Starting previous at -1 lets the row of code 0 through.
        if (n.code == previous) continue;
        previous = n.code;
        ASSERT_EQ(dsp_window_to_str(n.code, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, n.name);
    }
    ASSERT_EQ(dsp_window_to_str(9, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Flattop");
    // Truncation: at most size - 1 characters and the terminator.
    char small[4] = {'x', 'x', 'x', 'x'};
    // Size 4 leaves three characters and the terminator, so Flattop becomes Fla. A shortened name
    // still counts as success.
    ASSERT_EQ(dsp_window_to_str(9, small, 4), 0);
    EXPECT_STREQ(small, "Fla");
    char one[1] = {'x'};
    ASSERT_EQ(dsp_window_to_str(9, one, 1), 0);
    EXPECT_EQ(one[0], '\0');
    // Codes without a name: empty text and -1.
    for (int code : {24, 25, -1, 1000}) {
        // Puts old text in the buffer first, so the empty string checked below must have been
        // written by the call.
        std::snprintf(buf, sizeof buf, "junk");
        EXPECT_EQ(dsp_window_to_str(code, buf, sizeof buf), -1) << code;
        EXPECT_STREQ(buf, "") << code;
    }
    char untouched[2] = {'x', 'y'};
    // With size 0 there is no room even for the terminator, so nothing may be written. Code 2 has
    // a name, which leaves the size as the only cause of the -1.
    EXPECT_EQ(dsp_window_to_str(2, untouched, 0), -1);
    EXPECT_EQ(untouched[0], 'x');
    EXPECT_EQ(dsp_window_to_str(2, nullptr, 8), -1);
}

// Expected coefficients c0, c1, ... of one window code in one normalisation. The length of c is
// also the count that the library has to report.
struct Set {
    int code;
    int set;
    std::vector<double> c;
};

// The published coefficient sets (set 0 mean, 1 rms, 2 peak).
const std::vector<Set> kSets = {
    {0, 0, {1.0}}, {0, 1, {1.0}}, {0, 2, {1.0}},
    {2, 0, {1.0, 1.0}},
    {2, 1, {0.816496580927726, 0.816496580927726}},
    {2, 2, {0.5, 0.5}},
    {3, 0, {1.0, 0.8518518518518519}},
    {3, 1, {0.8566034682170329, 0.729699250703398}},
    {3, 2, {0.54, 0.46}},
    {4, 0, {1.0, 1.1904761904761905, 0.19047619047619047}},
    {4, 1, {0.76099944650684, 0.905951722031952, 0.144952275525112}},
    {4, 2, {0.42, 0.5, 0.08}},
    {5, 0, {1.0, 1.171912, 0.184449}},
    {5, 1, {0.766131803818887, 0.897839054477, 0.14131224508259}},
    {5, 2, {0.424383190860823, 0.497339753968089, 0.078277055171088}},
    {6, 0, {1.0, 1.36998268534551, 0.405410267365249, 0.0354275820197432}},
    {6, 1, {0.703382979783909, 0.963622503470687, 0.28515868189436, 0.0249191582075858}},
    {6, 2, {0.355768, 0.487396, 0.144232, 0.012604}},
    {7, 0, {1.0, 1.45875529058, 0.543087184, 0.08816718498, 0.00390252806}},
    {7, 1, {0.67186010909274, 0.98007948866869, 0.364878614689109, 0.0592360145190626, 0.00262195292812908}},
    {7, 2, {0.3232153788984078, 0.47149214396487166, 0.1755341299514293, 0.028496990099716707, 0.0012613570855745683}},
    {8, 0, {0.9994484, 1.911456, 1.078578, 0.183162}},
    {8, 1, {0.540110737248871, 1.03296769435899, 0.582873071546678, 0.0989823615265958}},
    {8, 2, {0.239523981482822, 0.458092235226179, 0.258487878813733, 0.0438959044772663}},
    {9, 0, {0.9996403, 1.940411, 1.3079112, 0.4038558, 0.0350962}},
    {9, 1, {0.511503346408074, 0.992883860231563, 0.669241681837557, 0.206647924424725, 0.0179582833407247}},
    {9, 2, {0.213283237831627, 0.414006058783449, 0.279055911943774, 0.0861666667911267, 0.00748812465002295}},
    {10, 0, {0.999760855, 1.959279864368, 1.482207318028, 0.639636244612, 0.1236443547086, 0.00669641875546}},
    {10, 1, {0.486122572817733, 0.952677996716077, 0.720706788313935, 0.311015994818339, 0.0601206893875967, 0.00325605898429494}},
    {10, 2, {0.191847568346755, 0.375972989750395, 0.28442588877861, 0.122742011293553, 0.0237265428747444, 0.00128499895594193}},
    {11, 0, {0.999820406, 1.968927018592, 1.58314833527, 0.813811630104, 0.226727679792, 0.0278660778114, 0.000908305448086}},
    {11, 1, {0.468805828779846, 0.923210265782527, 0.742322484061889, 0.381588166666788, 0.106310350533314, 0.013066126301104, 0.000425895376629477}},
    {11, 2, {0.177865709213752, 0.350267506494545, 0.281638382006947, 0.144775183509154, 0.0403343233670632, 0.00495730999606168, 0.000161585412477099}},
    {12, 0, {0.99974762, 1.95719157697, 1.462421292406, 0.611433912448, 0.11186507767, 0.00553658087878}},
    {12, 1, {0.489148752531658, 0.957599497301472, 0.715522134332392, 0.299157636933899, 0.0547324765765759, 0.00270889530114197}},
    {12, 2, {0.194193773561842, 0.380170365312055, 0.284064801584131, 0.118766633064811, 0.0217289855238924, 0.00107544095326841}},
    {13, 0, {0.999813874, 1.967871907162, 1.57208459675, 0.79456597081, 0.21505509556, 0.0252934034374, 0.00076928806393}},
    {13, 1, {0.470756142359013, 0.926560244624348, 0.740206251856888, 0.374116444065528, 0.101257353806709, 0.0119092416488318, 0.000362214498874338}},
    {13, 2, {0.179324203849725, 0.352952756714861, 0.281965299769994, 0.142511435204976, 0.0385717630030842, 0.0045365638065367, 0.00013797765082358}},
};

// The 39 rows are 13 codes (0 and 2 to 13) times three sets. Values are compared with EXPECT_EQ,
// without a tolerance, so a coefficient rounded to fewer digits in the library table would fail
// here.
TEST(WindowCoefficients, EveryEntryMatchesThePublishedSets) {
    ASSERT_EQ(kSets.size(), 39u);
    for (const Set &s : kSets) {
        int count = -1;
        const double *c = dsp::windowCoefficients(s.code, s.set, &count);
        ASSERT_NE(c, nullptr) << s.code;
        // Must stop the test when the counts differ, since the loop below indexes the expected
        // vector with the library's count.
        ASSERT_EQ(count, int(s.c.size())) << s.code << "/" << s.set;
        for (int k = 0; k < count; ++k) EXPECT_EQ(c[k], s.c[size_t(k)]) << s.code << "/" << s.set << "/" << k;
    }
    int count = 0;
    // Codes that are not cosine sums, and codes out of range, give a null pointer. The next check
    // does the same for set 3 of a valid code, one past the last set.
    for (int code : {1, 14, 23, 24, -1, 25}) EXPECT_EQ(dsp::windowCoefficients(code, 0, &count), nullptr) << code;
    EXPECT_EQ(dsp::windowCoefficients(2, 3, &count), nullptr);
}

TEST(WindowCoefficients, SetsAgreeWithTheirNormalisation) {
    // Peak set: the window value at the centre is 1. Mean set: the same
    // shape scaled through c0 (the flat-tops keep their own c0). Rms set:
    // mean square c0^2 + sum ck^2 / 2 is 1.
    for (int code = 2; code <= 13; ++code) {
        int k0 = 0, k1 = 0, k2 = 0;
        const double *mean = dsp::windowCoefficients(code, 0, &k0);
        const double *rms = dsp::windowCoefficients(code, 1, &k1);
        const double *peak = dsp::windowCoefficients(code, 2, &k2);
        // The loops below index one set with the count of another, so the three counts have to be
        // equal before going on.
        ASSERT_TRUE(k0 == k1 && k1 == k2);
        // The mean square starts with c0 squared; each cosine then adds half its squared
        // coefficient. For Hann both coefficients are 0.8165, giving 0.6667 + 0.3333 = 1.
        double peakSum = 0, ms = rms[0] * rms[0];
        // At the centre every cosine is 1, so the window value there is the plain sum of the
        // coefficients: 0.54 + 0.46 = 1 for Hamming.
        for (int k = 0; k < k2; ++k) peakSum += peak[k];
        for (int k = 1; k < k1; ++k) ms += 0.5 * rms[k] * rms[k];
        EXPECT_NEAR(peakSum, 1.0, 2e-6) << code;
        EXPECT_NEAR(ms, 1.0, 1e-9) << code;
        // Dividing by c0 removes the scale, so the three sets must give the same ratios. For
        // Hamming 0.46 / 0.54 = 0.85185, which is c1 of the mean set.
        for (int k = 0; k < k0; ++k) {
            EXPECT_NEAR(mean[k] / mean[0], peak[k] / peak[0], 1e-6) << code << "/" << k;
            EXPECT_NEAR(rms[k] / rms[0], peak[k] / peak[0], 1e-6) << code << "/" << k;
        }
    }
}

} // namespace
