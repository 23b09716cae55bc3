// SPDX-License-Identifier: MIT
#include "budget.h"

namespace halvok5 {
namespace {
thread_local CallBudget* current_budget = nullptr;
}  // namespace

CallBudget::CallBudget(size_t limit) : limit_(limit), previous_(current_budget) {
  current_budget = this;
}

CallBudget::~CallBudget() { current_budget = previous_; }

void CallBudget::Charge(size_t n) {
  CallBudget* b = current_budget;
  if (!b) return;
  if (n > b->limit_ - b->used_) throw MemoryLimitExceeded(n);
  b->used_ += n;
  if (b->used_ > b->peak_) b->peak_ = b->used_;
}

bool CallBudget::Fits(size_t n) {
  CallBudget* b = current_budget;
  return !b || n <= b->limit_ - b->used_;
}

void CallBudget::Release(size_t n) {
  CallBudget* b = current_budget;
  if (!b) return;
  b->used_ = n < b->used_ ? b->used_ - n : 0;
}

}  // namespace halvok5
