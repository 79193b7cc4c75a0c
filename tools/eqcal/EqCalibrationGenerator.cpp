// Fits the equaliser bands' calibration tables and writes them as C++ data.
//
// Every table has one row per band frequency F, "EQ Mult." factor M and band
// gain G; the row must make the band, as the plug-in runs it, give E = M * G
// dB at F. A handful of measured rows are kept exactly as they are; the other
// rows take their shape (Q and cutoff relative to F) from those rows and get
// their boost or cut amount by measurement:
//
// - shelves (low band shape 0, high band shape 0): the output is affine in the
//   scale D, H(F) = H0 + D X, so two measurements give H0 and X and the scale
//   follows from |H0 + D X| = 10^(E / 20) (the high shelf's dry gain from its
//   gain table is part of H0);
// - high bell: cutoff F, Q from the bell gain-step tables scaled to the
//   measured rows, scale solved the same way;
// - low, low-mid and mid-high bells: their amount and Q come from the
//   gain-step tables, so only the cutoff is left; the state-variable filter
//   is prewarped at its cutoff, so the extremum sits at the cutoff and the
//   cutoff is F. The generator checks that the measured extremum is at F.
//
// Measurements run an impulse through StateVariableFilter<double> at 96 kHz, the rate the
// bands run at behind the 2x oversampler at 48 kHz (and at 96 kHz without it),
// and take the Fourier sum at F.
//
// Usage: q718-eqcal <output.cpp>

#include "core/BandCalibration.h"
#include "core/ChoiceTables.h"

#include <juce_events/juce_events.h>

#include "support/ResponseMeasurement.h"

#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace
{
using Complex = response::Complex;
constexpr double fitRate = 96000.0;

struct BandSetting
{
    int mode;
    double cutoff, q, scale, dryGainDb;
};

class BandMeter
{
public:
    // Response of the band at f, from its impulse response.
    Complex measure (const BandSetting& s, double f, double rate = fitRate)
    {
        band.prepare ({ rate, (juce::uint32) blockSize, 1 });
        band.driftAmount = 0.0;
        band.mode = s.mode;
        band.setCutoffFrequency (s.cutoff);
        band.setResonance (s.q);
        band.setDriftScale (s.scale);
        band.setGainDecibels (s.dryGainDb);

        const auto h = response::impulseResponseUntilSilent (maxLength, blockSize, 1.0e-13,
                                                             [this] (juce::AudioBuffer<double>& buffer) { band.process (buffer); });
        return response::dft (h, f, rate);
    }

    double gainDb (const BandSetting& s, double f, double rate = fitRate)
    {
        return 20.0 * std::log10 (std::abs (measure (s, f, rate)));
    }

private:
    static constexpr int blockSize = 4096;
    static constexpr int maxLength = 1 << 21;
    StateVariableFilter<double> band { "eqcal" };
};

// Solves |H0 + D X| = T for the scale D of the given sign nearest zero.
std::optional<double> solveScale (BandMeter& meter, const std::function<BandSetting (double)>& setting,
                                  double f, double targetDb, int sign)
{
    const auto h0 = meter.measure (setting (0.0), f);
    const auto x = (meter.measure (setting ((double) sign), f) - h0) * (double) sign;
    const auto T = std::pow (10.0, targetDb / 20.0);
    const auto a = std::norm (x);
    const auto b = 2.0 * (std::conj (h0) * x).real();
    const auto c = std::norm (h0) - T * T;
    const auto disc = b * b - 4.0 * a * c;

    if (disc < 0.0 || a == 0.0)
        return std::nullopt;

    std::optional<double> best;

    for (double root : { (-b + std::sqrt (disc)) / (2.0 * a), (-b - std::sqrt (disc)) / (2.0 * a) })
        if (root * sign > 0.0 && (! best || std::abs (root) < std::abs (*best)))
            best = root;

    return best;
}

double interpolateLog (double f, double f0, double v0, double f1, double v1)
{
    const auto t = juce::jlimit (0.0, 1.0, std::log (f / f0) / std::log (f1 / f0));
    return v0 + t * (v1 - v0);
}

const float gains[] = { 2, 4, 6, 9, 12, -2, -4, -6, -9, -12 };
const float percents[] = { 100, 50, 25 };

int gainStepOf (float g)
{
    for (int step = 1; step <= 5; ++step)
        if ((float) eqGainStepToDb (step) == std::abs (g))
            return g > 0 ? step : -step;

    return 0;
}

int multiplierStepOf (float percent)
{
    return percent == 100.0f ? 2 : percent == 50.0f ? 1 : 0;
}

double dryGainOf (float g, float f, float percent)
{
    double d = 0.0;

    for (const auto& row : eqcal::highShelfGainRows)
        if (row.frequency == f && row.multiplierPercent == percent && row.gainDb == g)
            d = (double) row.dryGainDb;

    return d;
}

// The measured rows that stay exactly as they are, as written.
struct QuotedShelf { float g, f, p; const char* text; };
struct QuotedBell { float f, m, e; const char* text; };

const QuotedShelf quotedLowShelf[] = {
    { 2, 30, 100, "2.0f, 30.0f, 100.0f, 1115.05f, 0.159f, 0.042f, 0.02f" },
    { -2, 30, 100, "-2.0f, 30.0f, 100.0f, 2355.302f, 0.0652f, -0.0142f, 0.003f" },
    { -12, 400, 25, "-12.0f, 400.0f, 25.0f, 34044.047f, 0.0667f, -0.0246f, 0.002f" },
};
const QuotedShelf quotedHighShelf[] = {
    { 2, 2500, 100, "2.0f, 2500.0f, 100.0f, 115.02f, 0.21f, 0.057f, 0.001f" },
    { -12, 20000, 25, "-12.0f, 20000.0f, 25.0f, 898.41f, 0.1898f, -0.06f, 0.004f" },
};
const QuotedBell quotedLowBell[] = { { 30, 1, 2, "30.0f, 1.0f, 2.0f, 29.0f" }, { 400, 0.25f, -3, "400.0f, 0.25f, -3.0f, 385.0f" } };
const QuotedBell quotedLowMid[] = { { 75, 1, 2, "75.0f, 1.0f, 2.0f, 75.0f" }, { 1000, 0.25f, -3, "1000.0f, 0.25f, -3.0f, 999.56f" } };
const QuotedBell quotedMidHigh[] = { { 800, 1, 2, "800.0f, 1.0f, 2.0f, 783.2f" }, { 12500, 0.25f, -3, "12500.0f, 0.25f, -3.0f, 13061.95f" } };
const QuotedBell quotedHighBell[] = {
    { 2500, 1, 2, "2500.0f, 1.0f, 2.0f, 0.2578f, 0.36f, 2380.0f" },
    { 10000, 1, -2, "10000.0f, 1.0f, -2.0f, -0.653f, 0.2413f, 12704.97f" },
};

template <typename Quoted, size_t N>
const char* findBell (const Quoted (&rows)[N], float f, float m, float e)
{
    for (const auto& r : rows)
        if (r.f == f && r.m == m && r.e == e)
            return r.text;

    return nullptr;
}

juce::String number (double v)
{
    auto text = juce::String::formatted ("%.7g", (double) (float) v);

    if (! text.containsAnyOf (".e"))
        text << ".0";

    return text + "f";
}

struct Report
{
    double worstError = 0.0;
    int fitted = 0, failed = 0;

    void add (double errorDb)
    {
        ++fitted;
        worstError = std::max (worstError, std::abs (errorDb));

        if (std::abs (errorDb) > 0.01)
            ++failed;
    }
};

juce::String shelfTable (BandMeter& meter, const char* name, bool high, const juce::Array<float>& freqs,
                         const QuotedShelf* quotedBegin, const QuotedShelf* quotedEnd, Report& report)
{
    juce::String out;
    out << "const std::array<ShelfRow, rowsPerTable> " << name << " { {\n";

    for (auto f : freqs)
    {
        for (auto p : percents)
        {
            for (auto g : gains)
            {
                const auto m = p / 100.0f;
                const auto e = m * g;
                const char* quoted = nullptr;

                for (auto* q = quotedBegin; q != quotedEnd; ++q)
                    if (q->g == g && q->f == f && q->p == p)
                        quoted = q->text;

                if (quoted != nullptr)
                {
                    out << "    { " << quoted << " }, // measured\n";
                    continue;
                }

                double q, ratio, drift;

                if (high)
                {
                    q = e > 0 ? 0.21 : 0.1898;
                    ratio = e > 0 ? 115.02 / 2500.0 : 898.41 / 20000.0;
                    drift = e > 0 ? 0.001 : 0.004;
                }
                else if (e > 0)
                {
                    q = 0.159;
                    ratio = 1115.05 / 30.0;
                    drift = 0.02;
                }
                else
                {
                    q = interpolateLog (f, 30.0, 0.0652, 400.0, 0.0667);
                    ratio = interpolateLog (f, 30.0, 2355.302 / 30.0, 400.0, 34044.047 / 400.0);
                    drift = interpolateLog (f, 30.0, 0.003, 400.0, 0.002);
                }

                const auto cutoff = (double) (float) (ratio * f);
                const auto qf = (double) (float) q;
                const auto dry = high ? dryGainOf (g, f, p) : 0.0;
                const auto mode = high ? 3 : 2;
                auto setting = [&] (double d) { return BandSetting { mode, cutoff, qf, d, dry }; };
                const auto solved = solveScale (meter, setting, f, e, e > 0 ? 1 : -1);
                const auto scale = (double) (float) solved.value_or (0.0);
                const auto error = meter.gainDb (setting (scale), f) - e;
                report.add (solved ? error : 99.0);

                out << "    { " << number (g) << ", " << number (f) << ", " << number (p) << ", " << number (cutoff)
                    << ", " << number (qf) << ", " << number (scale) << ", " << number (drift) << " },\n";
            }
        }
    }

    return out << "} };\n\n";
}

juce::String bellTable (BandMeter& meter, const char* name, const juce::Array<float>& freqs,
                        const QuotedBell* quotedBegin, const QuotedBell* quotedEnd, Report& report)
{
    juce::String out;
    out << "const std::array<BellRow, rowsPerTable> " << name << " { {\n";

    for (auto f : freqs)
    {
        for (auto p : percents)
        {
            for (auto g : gains)
            {
                const auto m = p / 100.0f;
                const auto e = m * g;
                const char* quoted = nullptr;

                for (auto* q = quotedBegin; q != quotedEnd; ++q)
                    if (q->f == f && q->m == m && q->e == e)
                        quoted = q->text;

                if (quoted != nullptr)
                {
                    out << "    { " << quoted << " }, // measured\n";
                    continue;
                }

                // The extremum must lie at the cutoff: F itself.
                const auto& steps = e > 0 ? eqcal::boostSteps : eqcal::cutSteps;
                const auto i = (size_t) eqcal::gainStepIndex (gainStepOf (g), multiplierStepOf (p));
                const BandSetting s { 5, (double) f, (double) steps.q[i], (double) steps.scale[i], 0.0 };
                const auto atF = meter.gainDb (s, f);
                const auto below = meter.gainDb (s, f / 1.01);
                const auto above = meter.gainDb (s, f * 1.01);
                const auto extremum = e > 0 ? (atF >= below && atF >= above) : (atF <= below && atF <= above);
                report.add (extremum ? 0.0 : 99.0);

                out << "    { " << number (f) << ", " << number (m) << ", " << number (e) << ", " << number (f) << " },\n";
            }
        }
    }

    return out << "} };\n\n";
}

juce::String highBellTable (BandMeter& meter, Report& report)
{
    juce::String out;
    out << "const std::array<HighBellRow, rowsPerTable> highBellRows { {\n";
    const auto boostQScale = 0.36 / (double) eqcal::boostSteps.q[10];
    const auto cutQScale = 0.2413 / (double) eqcal::cutSteps.q[10];

    for (auto f : eqHighFrequencies)
    {
        for (auto p : percents)
        {
            for (auto g : gains)
            {
                const auto m = p / 100.0f;
                const auto e = m * g;

                if (auto* quoted = findBell (quotedHighBell, f, m, e))
                {
                    out << "    { " << quoted << " }, // measured\n";
                    continue;
                }

                const auto& steps = e > 0 ? eqcal::boostSteps : eqcal::cutSteps;
                const auto i = (size_t) eqcal::gainStepIndex (gainStepOf (g), multiplierStepOf (p));
                const auto q = (double) (float) ((e > 0 ? boostQScale : cutQScale) * (double) steps.q[i]);
                auto setting = [&] (double d) { return BandSetting { 5, (double) f, q, d, 0.0 }; };
                const auto solved = solveScale (meter, setting, f, e, e > 0 ? 1 : -1);
                const auto scale = (double) (float) solved.value_or (0.0);
                const auto error = meter.gainDb (setting (scale), f) - e;
                report.add (solved ? error : 99.0);

                out << "    { " << number (f) << ", " << number (m) << ", " << number (e) << ", " << number (scale)
                    << ", " << number (q) << ", " << number (f) << " },\n";
            }
        }
    }

    return out << "} };\n\n";
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: q718-eqcal <output.cpp>\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    BandMeter meter;
    Report lowShelf, lowBell, lowMid, midHigh, highShelf, highBell;

    juce::String text;
    text << "// Generated by tools/eqcal (q718-eqcal): the equaliser bands' calibration\n"
            "// rows. Rows marked \"measured\" are kept as measured; the others are fitted\n"
            "// so that each band gives E = M * G dB at its frequency F at a band rate of\n"
            "// 96 kHz. Regenerate with `ninja -C build eqcal_generate`; do not edit.\n\n"
            "#include \"core/BandCalibration.h\"\n\nnamespace eqcal\n{\n";
    text << shelfTable (meter, "lowShelfRows", false, eqLowFrequencies, std::begin (quotedLowShelf), std::end (quotedLowShelf), lowShelf);
    text << bellTable (meter, "lowBellRows", eqLowFrequencies, std::begin (quotedLowBell), std::end (quotedLowBell), lowBell);
    text << bellTable (meter, "lowMidRows", eqLowMidFrequencies, std::begin (quotedLowMid), std::end (quotedLowMid), lowMid);
    text << bellTable (meter, "midHighRows", eqMidHighFrequencies, std::begin (quotedMidHigh), std::end (quotedMidHigh), midHigh);
    text << shelfTable (meter, "highShelfRows", true, eqHighFrequencies, std::begin (quotedHighShelf), std::end (quotedHighShelf), highShelf);
    text << highBellTable (meter, highBell);
    text << "} // namespace eqcal\n";

    int failures = 0;

    for (auto [name, r] : { std::pair<const char*, Report*> { "low shelf", &lowShelf }, { "low bell", &lowBell },
                            { "low-mid", &lowMid }, { "mid-high", &midHigh }, { "high shelf", &highShelf },
                            { "high bell", &highBell } })
    {
        std::printf ("%-10s %3d fitted rows, worst error %.4f dB, %d outside 0.01 dB\n",
                     name, r->fitted, r->worstError, r->failed);
        failures += r->failed;
    }

    if (! juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])).replaceWithText (text))
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    return failures == 0 ? 0 : 1;
}
