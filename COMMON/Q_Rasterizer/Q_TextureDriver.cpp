/*
 * Holds the shared driver texture table, whose entries all start null.
 */
#include "Q_TextureDriver.h"

Q_TextureDriver Q_TextureDriverTable = {};
