// The two CSV forms of an export, written a row at a time.
//
// csv: one row per rating, newest first within a topic, under the header
//   category,topic,date,score,scale_min,scale_max,dimensions,note,status
// (dimensions as Name=score joined by ";"); a topic never rated is one row with no date, score,
// dimensions or note. letterboxd: Letterboxd's own export (Date,Name,Year,Letterboxd URI,Rating),
// the newest rating of each topic on its 0.5 to 5 scale, topics never rated left out; what
// `plovrin imports upload letterboxd` and Letterboxd itself take in.
//
// Fields are quoted as RFC 4180 says (those holding a comma, a quote or a line break, with their
// quotes doubled); the text is UTF-8 without a byte-order mark, bytes that are no UTF-8 made
// U+FFFD as in the JSON form; rows end with CRLF. Fields are written as they are: a name that
// starts with "=" is a name, not a formula to neutralise by changing it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cmd/export_library.h"

namespace plovrin {

// The field as RFC 4180 writes it.
std::string csvField(std::string_view text);

// A score of a scale whose top is scaleMax on Letterboxd's scale: round(score / scaleMax * 10) / 2,
// at least 0.5 and at most 5. None when it cannot be put there (a scale without a top above 0).
std::optional<double> letterboxdRating(double score, int scaleMax);

// lineEnd is "\r\n" for a file; a terminal gets "\n", as it would show the CR.
std::unique_ptr<libraryWriter> newCsvLibraryWriter(exportSink& sink, std::string lineEnd);
std::unique_ptr<libraryWriter> newLetterboxdLibraryWriter(exportSink& sink, std::string lineEnd);

}  // namespace plovrin
