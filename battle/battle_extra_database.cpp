/*
 * One function-local static database, made on first call and kept until the program ends.
 */
#include "battle/battle_extra_database.h"

#include "sprite/bill_extra_database.h"

BillExtraDatabase* GetBattleBillExtraDatabase() {
  static BillExtraDatabase database("BtBBExtra.dat", nullptr);
  return &database;
}
