// CModelCatalog: the model files of the game database ("Data_Models") by model
// type.
#pragma once

#include "Q_String.h"

#include <cstdint>

class CModelCatalog {
  public:
    CModelCatalog() = default;
    CModelCatalog(const CModelCatalog&) = delete;
    CModelCatalog& operator=(const CModelCatalog&) = delete;
};
