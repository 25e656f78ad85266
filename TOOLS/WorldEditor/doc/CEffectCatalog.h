// CEffectCatalog: the particle effect files of the game database
// ("Data_Effects") by effect type.
#pragma once

#include "Q_String.h"

#include <cstdint>

class CEffectCatalog {
  public:
    CEffectCatalog() = default;
    CEffectCatalog(const CEffectCatalog&) = delete;
    CEffectCatalog& operator=(const CEffectCatalog&) = delete;
};
