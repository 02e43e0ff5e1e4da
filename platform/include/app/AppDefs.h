// Message codes that the platform itself sends or understands.
#pragma once

#include <SupportDefs.h>

enum : uint32 {
    B_ABOUT_REQUESTED = '_ABR',
    B_ARGV_RECEIVED = '_ARG',
    B_CANCEL = '_CNC',
    B_KEY_DOWN = '_KYD',
    B_KEY_UP = '_KYU',
    B_MESSAGE_NOT_UNDERSTOOD = '_MNU',
    B_MODIFIERS_CHANGED = '_MCH',
    B_MOUSE_DOWN = '_MDN',
    B_MOUSE_MOVED = '_MMV',
    B_MOUSE_UP = '_MUP',
    B_MOUSE_WHEEL_CHANGED = '_MWC',
    B_NO_REPLY = '_NRP',
    B_PULSE = '_PUL',
    B_QUIT_REQUESTED = '_QRQ',
    B_READY_TO_RUN = '_RTR',
    B_REFS_RECEIVED = 'RREF',
    B_SAVE_REQUESTED = '_SRQ',
    B_VIEW_MOVED = '_VMV',
    B_VIEW_RESIZED = '_VRS',
    B_WINDOW_ACTIVATED = '_ACT',
    B_WINDOW_MOVED = '_WMV',
    B_WINDOW_RESIZED = '_WRS',
    B_WORKSPACE_ACTIVATED = 'BWAC',

    B_SIMPLE_DATA = 'DATA',
    B_MIME_DATA = 'MIME',
    B_COPY_TARGET = 'DDCP',
    B_MOVE_TARGET = 'DDMV',
    B_TRASH_TARGET = 'DDRM',

    B_CUT = 'CCUT',
    B_COPY = 'COPY',
    B_PASTE = 'PSTE',
    B_SELECT_ALL = 'SALL',
    B_SET_PROPERTY = 'PSET',
    B_CONTROL_INVOKED = 'CIVK',

    // Sent by the display to a window whose contents must be redrawn.
    _UPDATE_ = '_UPD',
};
