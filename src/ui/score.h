// Scores as people read them: a row of boxes filled up to the score, and the score's value
// with as many decimals as its scale needs. Shared by the command line and the interactive mode.
#pragma once

#include <string>

namespace plovrin::ui {

// The score as boxes on a scale from min to max: one box per step (ten on scales of more than
// ten steps), "■" full, "◧" half, "□" empty. Empty when min is not below max.
std::string Boxes(int min, int max, double score);

// The score without decimals on a scale of more than ten steps ("85"), else with one ("7.5").
std::string Value(int min, int max, double score);

// Boxes, value and maximum ("■■■■■■■◧□□ 7.5/10"); only the value when min is not below max.
std::string Score(int min, int max, double score);

}  // namespace plovrin::ui
