#pragma once
// Where a pixel's colour is decided.
//
// decide_pixel() is the pure decision (index and iterations spent), callable
// from any thread with a read-only AngleTable; decide_pixels() makes the same
// decisions for a run of pixels of one row, several at a time. What becomes
// of a decision (the iteration total, the window, the row buffer, the
// picture file) is the render loop's business (driver/render.hpp).

#include <array>
#include <atomic>
#include <cstdint>

namespace zeno {

inline constexpr double full_turn = 6.2831853072;

// Entry k (1..500): the start angle doubled k - 1 times, modulo full_turn.
struct AngleTable {
  std::array<double, 501> entry{};  // entry[0] unused
  int32_t table_angle = 360;
  double start_angle = 0.0;
};

// Builds the table for `angle` (1..360).
void build_angle_table(AngleTable& table, int32_t angle);
// Builds it only when angle > 0 and differs from table.table_angle.
void prepare_angle_table(AngleTable& table, int32_t angle);

// What decides a pixel, fixed for one picture.
struct PixelRule {
  int32_t iteration_limit = 1;
  int32_t border_iterations = 65535;
  double border_distance = 0.0;
  int32_t angle = 0;               // -1 Integer, 0 Escape, 1..360 Azimuthal
  int32_t last_color_index = 235;
};

struct PixelDecision {
  uint8_t index = 0;       // colour index 0..last_color_index
  uint32_t iterations = 0; // passes the kernel made (0 when a quick test settled it)
};

// The colour index of a point that escaped after `count` passes (below the
// limit) and is not a Border pixel, from the kernel's escape value and final
// angle: the Azimuthal overflow (more than 500 passes takes the last index)
// and then the rule's shade. The colouring step of decide_pixel(), shared
// with the deep engine's decision.
uint8_t escaped_index(int32_t count, float escape_value, float final_angle, int32_t angle, int32_t last_color_index,
                      const AngleTable& angles);

// The decision for the point (c_re, c_im). Touches no shared state.
PixelDecision decide_pixel(double c_re, double c_im, const PixelRule& rule, const AngleTable& angles);

// The decisions for the n points (c_re[i], c_im), each bit for bit what
// decide_pixel() gives, computed with the fast kernel (kernel_fast.hpp).
// Touches no shared state. Returns false as soon as *cancel (when given) is
// seen set, with the decisions incomplete.
bool decide_pixels(const double* c_re, double c_im, int n, const PixelRule& rule, const AngleTable& angles,
                   PixelDecision* out, const std::atomic<bool>* cancel = nullptr);

// The engine's state for the whole run: the angle table, rebuilt only when
// a picture asks for another Azimuthal angle.
struct EngineState {
  AngleTable angles;
};

}  // namespace zeno
