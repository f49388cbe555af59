// Telling the room's commands from answers and chat.
//
// A command is a line that starts with "/" (the habit of chat networks):
// the word after it is the verb, whatever it is. Without the "/", a line
// is a command only when it is exactly one of the command words (letter
// case and the blanks around it aside), or "category" or "suggest"
// followed by what they take, or the sysop's "accept" or "reject"
// followed by numbers only. Anything else is an answer or chat: "leave it
// to me", "skip this one?" and "players are quiet today" are chat.
#ifndef NV_MODULES_TRIVIA_ROOM_COMMAND_H_
#define NV_MODULES_TRIVIA_ROOM_COMMAND_H_

#include <string>

namespace trivia {

struct RoomCommand {
  std::string verb;    // lower case; "leave" for each of its words
  std::string rest;    // what follows the verb, trimmed
  bool known = false;  // false: a "/" line with a verb the room has not
};

// True when the line (trimmed) is a command; *out then says which.
bool room_command(const std::string& line, RoomCommand* out);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ROOM_COMMAND_H_
