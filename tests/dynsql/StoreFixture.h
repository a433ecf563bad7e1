// A test over a fresh in-memory repository store, with descriptors made on its context.
#pragma once

#include <gtest/gtest.h>

#include "backend/support/FakeStorage.h"

class TDynSqlStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fContext = New<TFakeStorageContext>();
    fStorage = New<TFakeStorage>();
    fContext->Local = fStorage;
    fContext->Factory = fStorage;
  }
  template <class D>
  TOwned<D> Make() {
    return TOwned<D>(New<D>(IPtr<IPmApplicationContext>(fContext.get())));
  }
  IPtr<TFakeStorageContext> fContext;
  IPtr<TFakeStorage> fStorage;
};
