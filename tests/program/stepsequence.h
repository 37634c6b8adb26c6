#pragma once
// Seeded runs of steps through the real main frame: the steps are drawn by
// weight from a fixed seed, and a run stops at the first step after which
// something does not hold, naming the steps up to it so that the sequence
// can be kept as a fixed case.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace programtest {

struct WeightedStep {
  const char* step;
  unsigned weight;
};

// The steps as a list literal, ready to be pasted into a fixed case.
inline std::string ListedSteps(const QStringList& steps) {
  QStringList quoted;
  for (const QString& s : steps) quoted << '"' + s + '"';
  return ('{' + quoted.join(", ") + '}').toStdString();
}

// `count` steps drawn by weight from the first `used` rows of `table`;
// `complete(step, rng)` finishes a drawn step with numbers of its own (a
// letter, a customer's code).
template <class Complete>
QStringList DrawSteps(std::uint32_t seed, int count, const WeightedStep* table, std::size_t used,
                      Complete&& complete) {
  unsigned total = 0;
  for (std::size_t i = 0; i < used; ++i) total += table[i].weight;
  std::mt19937 rng(seed);  // its numbers are fixed by the standard
  QStringList steps;
  while (steps.size() < count) {
    unsigned pick = rng() % total;
    const WeightedStep* w = table;
    while (pick >= w->weight) pick -= (w++)->weight;
    steps << complete(QString::fromUtf8(w->step), rng);
  }
  return steps;
}

// Runs the steps in order; `step(text)` does one and says what does not
// hold after it ("" when all holds). The first fault fails the test.
template <class Step>
void RunSteps(const std::string& name, const QStringList& steps, Step&& step) {
  for (qsizetype i = 0; i < steps.size(); ++i) {
    const QString fault = step(steps[i]);
    if (!fault.isEmpty()) {
      ADD_FAILURE() << name << ", after step " << i + 1 << " (" << steps[i].toStdString() << "): " << fault.toStdString()
                    << "\n  steps: " << ListedSteps(steps.first(i + 1));
      return;
    }
  }
}

}  // namespace programtest
