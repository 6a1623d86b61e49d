// Tones in a chunk: found by the signal lock over the chunk's usable bins,
// flagged when close to a usable edge, drawn into the chunk's buckets with
// their true level and window shape, and spread as a window skirt into the
// neighbouring chunk. The window shape comes from the chunk's geometry (its
// dB copy of the shape table).
#pragma once

namespace tarvik {

class ConvChunk;
class SiglockFactory;
class ToneMarkMap;

// Fills the chunk's records (increasing frequency, at most 50 counted);
// true when at least one was kept. Nothing is searched when the geometry's
// shape table is incomplete.
bool findSiglocks(ConvChunk &chunk, SiglockFactory &factory);
// lowerEdgeTone / upperEdgeTone: the first / last tone lies so close to the
// usable edge that its skirt reaches the neighbouring chunk above -60 dB.
void flagEdgeSiglocks(ConvChunk &chunk);
// Draws the chunk's tones into its buckets by the detector: the parabola
// through the tone and its neighbour bins (peak, sample, normal), the tone's
// own bucket at its level, with tone marks so that a second tone in the same
// bucket compares with the first; a tone beyond the chunk's last bucket is
// kept for the first bucket of the next chunk.
void renderSiglocks(ConvChunk &chunk, ToneMarkMap &marks);
// Draws the upper-edge tone of source into target's first buckets (upward)
// or the lower-edge tone into its last buckets (downward), while the
// window's skirt stays above the buckets and above -60 dB. Nothing unless
// source flagged that edge and holds a record.
void spreadSkirt(ConvChunk &target, bool upward, ConvChunk &source);

// The parabola through three points with distinct x, in Newton's divided
// differences (coefficients once, values per x).
class Parabola {
public:
    Parabola(double x1, double y1, double x2, double y2, double x3, double y3);
    double at(double x) const { return y1_ + (x - x1_) * (d12_ + (x - x2_) * d123_); }

private:
    double x1_, y1_, x2_, d12_, d123_;
};
// The value at x of the parabola through (x1, y1), (x2, y2), (x3, y3).
double parabolaThrough(double x, double x1, double y1, double x3, double y3, double x2, double y2);

} // namespace tarvik
