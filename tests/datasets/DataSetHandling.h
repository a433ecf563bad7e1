// What the data sets hand to the data-set exception handler, collected for one test.
#pragma once

#include <vector>

#include "sys/data/DataSet.h"

class HandledExceptions {
 public:
  HandledExceptions() { fPrevious = SetDataSetExceptionHandler(&Handle); Current() = this; }
  ~HandledExceptions() {
    SetDataSetExceptionHandler(fPrevious);
    Current() = nullptr;
  }
  std::vector<String> Messages;

 private:
  static HandledExceptions*& Current() {
    static HandledExceptions* current = nullptr;
    return current;
  }
  static void Handle(TObject*) {
    try {
      throw;
    } catch (const Exception& e) {
      Current()->Messages.push_back(e.Message());
    }
  }
  TDataSetExceptionHandler fPrevious;
};
