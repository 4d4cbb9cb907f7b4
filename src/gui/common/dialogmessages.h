// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message service of the running program: real message boxes.

#include "data/settings/messages.h"

class DialogMessages : public Messages {
public:
    Answer show(const Box &box, QObject *parent = nullptr) override;
};
