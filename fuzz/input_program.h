// The encoding of a fuzz_input_view input, shared with the seed generator.
//
// An input is a ViewState byte, then messages for the view's window until
// the data ends: a MessageKind byte, then the message's fields.
#pragma once

#include <SupportDefs.h>

namespace fuzz {

inline constexpr int32 kMaxMessages = 64;
// Key bytes are 0 ... kMaxKeyBytes long.
inline constexpr int32 kMaxKeyBytes = 7;
// Key codes are smallOrAny(kKeyCodes): every function key and a few more.
inline constexpr int32 kKeyCodes = 16;

// What the view knows of the demo's renderer when the messages come.
enum ViewState : uint8 {
	kNoRenderer,     // setVelmor not called yet
	kSceneBuilding,  // setVelmor called, the scene not yet built
	kSceneReady,
	kViewStates,
};

enum MessageKind : uint8 {
	kKeyDown,    // KeyFields byte; if kKeyBytes: length byte and the bytes;
	             // if kKeyCode or kKeyCodeAsString: the code (smallOrAny);
	             // if kSecondKeyCode: another code (i32)
	kMouseDown,  // MouseFields byte, x, y
	kOther,      // what u32: any code but the two that end the window's loop
	kMessageKinds,
};

// Which fields a key-down message carries, as bits.
enum KeyFields : uint8 {
	kKeyBytes = 1,          // "bytes", a string
	kKeyCode = 2,           // "key", an int32
	kKeyCodeAsString = 4,   // "key", a string instead
	kSecondKeyCode = 8,     // a second int32 value of "key"
};

enum MouseFields : uint8 {
	kWherePoint = 1,        // "where", a point
	kWhereAsInt32 = 2,      // "where", an int32 instead
};

} // namespace fuzz
