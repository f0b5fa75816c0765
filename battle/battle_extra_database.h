// The battle's extra-sprite database ("BtBBExtra.dat"): which 3-D sprite files make up a
// battle character, by character number. Made and read on first use, kept until the program
// ends.
#pragma once

class BillExtraDatabase;

BillExtraDatabase* GetBattleBillExtraDatabase();
