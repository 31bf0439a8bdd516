#pragma once
// The name entry joins the game.
//
// UI request 4 with 113 (SYSTEM "inputname", window thread, the script thread waiting in
// the request): the script and the presentation held still, the dialog opened with the
// built-in names "Ibiku" and "Tomaru" whatever was entered before, the given name stored
// in the global variable "@1" and the family name in "@2", whether the player confirmed
// or not. A quit request that ends the dialog stores nothing.
//
// NAMEENTRY (script thread) name1="VAR" name2="VAR" def1="TEXT" def2="TEXT": the two
// global variables found or created, both set to the defaults when both are empty, the
// dialog opened with their values and its names stored back. A variable name that is
// empty or holds a brace cannot be shown in text: that name's field is neither filled nor
// stored, and a tag with no usable name does nothing.
class OCGame;

namespace dialogs {

void attachNameEntry(OCGame& game);

} // namespace dialogs
