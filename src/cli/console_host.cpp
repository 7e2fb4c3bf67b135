/*
 * Carries worker messages and progress to the error stream. Every message first clears a drawn
 * progress bar, so the text starts at the beginning of a line. The 40-character bar is redrawn in
 * place only when its percentage changes.
 */
#include "cli/console_host.h"

#include <string>

namespace arvenor {

namespace {
constexpr int kBarWidth = 40;
}

void ConsoleHost::ShowError(const std::string& text) {
  ClearLine();
  hadError_ = true;
  err_ << text << '\n';
  err_.flush();
}

void ConsoleHost::ShowInformation(const std::string& text) {
  ClearLine();
  err_ << text << '\n';
  err_.flush();
}

void ConsoleHost::SetProgressMaximum(int maximum) {
  maximum_ = maximum;
  lastPercent_ = -1;
  Draw();
}

void ConsoleHost::StepProgress() {
  ++position_;
  Draw();
}

void ConsoleHost::ResetProgress() {
  position_ = 0;
  ClearLine();
}

void ConsoleHost::Draw() {
  if (!showProgress_ || maximum_ <= 0) return;
  // The long long product cannot overflow. Example: 3 of 8 gives 37 percent and 3*40/8 = 15 filled
  // cells.
  const int percent = static_cast<int>(static_cast<long long>(position_) * 100 / maximum_);
  // The final step is always drawn, even when its percentage was already shown.
  if (percent == lastPercent_ && position_ != maximum_) return;  // redraw only when it shows
  lastPercent_ = percent;
  const int filled = static_cast<int>(static_cast<long long>(position_) * kBarWidth / maximum_);
  err_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
       << std::string(static_cast<std::size_t>(kBarWidth - filled), '.') << "] " << position_ << '/' << maximum_;
  err_.flush();
  drawn_ = true;
}

void ConsoleHost::ClearLine() {
  if (!drawn_) return;
  // Carriage return, then the ANSI sequence that erases to the end of the line.
  err_ << "\r\033[K";
  err_.flush();
  drawn_ = false;
}

}  // namespace arvenor
