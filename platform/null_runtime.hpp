#pragma once
// The runtime of a program without a window (the batch renderer): every
// operation is accepted and nothing is drawn, kept or shown. Windows are
// granted as asked, menus and mouse routines are never called, a dialog
// cannot be shown (-1) and a key comes at once. Sleeps really sleep.

#include "platform/runtime.hpp"

namespace zeno {

class NullRuntime final : public Runtime {
 public:
  bool configure_window(WindowConfig&) override { return true; }
  void open_window(int, std::string_view) override {}
  void close_window(int) override {}
  void set_about_text(std::string_view) override {}
  void remap_palette(const uint32_t*, int) override {}
  void set_color(int) override {}
  void set_pixel(int, int) override {}
  void put_row(int, const uint8_t*, int) override {}
  Point move_to(int x, int y) override;
  void line_to(int x, int y) override;
  void rectangle(RectangleControl, int, int, int, int) override {}
  void set_write_mode(WriteMode) override {}
  void register_mouse(int, MouseEvent, MouseRoutine) override {}
  void unregister_mouse(int, MouseEvent) override {}
  void add_menu_item(int, int, MenuFlags, std::string_view, MenuRoutine) override {}
  void modify_menu_flags(int, int, MenuFlags) override {}
  void write_line(std::string_view) override {}
  void focus_window(int) override {}
  void clear_screen() override {}
  void set_background_rgb(uint32_t) override {}
  void init_fonts() override {}
  void select_font(const FontRequest&) override {}
  void set_color_rgb(uint32_t) override {}
  void out_text(std::string_view) override {}
  void wait_key() override {}
  int run_modal(Dialog&) override { return -1; }
  void sleep_ms(int milliseconds) override;

 private:
  Point position_;  // the current position, as move_to reports it
};

}  // namespace zeno
