// The printing of one topic for people: its name and category, description, work, status with
// progress, and its rating history as the ratings table (which `ratings list` prints too); with
// the small texts they are made of, which the tracking and notes lists share.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "api/library_records.h"
#include "support/result.h"

namespace plovrin {

// What one can be doing with a topic, in the order people go through them: planned, in_progress,
// finished, paused, dropped.
const std::vector<std::string>& trackingStatuses();

// A number in its shortest plain decimal form: 120, 7.5, 0.25; never an exponent.
std::string plainNumber(double value);

// "  120/412 page": two blanks and the current value, then "/" and the total and a blank and
// the unit when they are known. Empty when there is no current value.
std::string progressOf(const api::Tracking& tracking);

// "Story 8, Look 7.5"; empty for an overall rating.
std::string dimensionsOf(const api::Rating& rating);

// One row per rating, newest first: RATING, DATE, SCORE, DIMENSIONS, NOTE.
Status ratingsTable(std::ostream& out, const api::TopicDetail& topic);

// The whole topic: its lines, then an empty line and either the ratings table or "Not rated yet.".
Status printTopic(std::ostream& out, const api::TopicDetail& topic);

}  // namespace plovrin
