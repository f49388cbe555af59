// A small module for the runtime's own tests, loaded through NV_TRVNT.MDF
// in place of the question module. Its routines write short, exact texts so
// that the tests see what the runtime handed them.
//
// Line commands (substate 10): "X" leaves the module; "C" switches to
// character mode; "T" arms a two-second timer; "J" queues events 240 and
// 241; "M" mails message 20 to Sysop; "O" shows option 2. Keys in character
// mode are echoed; "q" goes back to line mode and queues event 3.
#include <cstring>

#include "host/host.h"

namespace {

HMCVFILE mcv = nullptr;
int ticks = 0;
int reloads = 0;

void tick() {
  ++ticks;
  prf("tick %d at %u\n", ticks, hrtval());
  for (int ch = 0; ch < 4; ++ch)
    if (usroff(ch)->state != 0) outprf(ch);
  clrprf();
}

short probe_input() {
  setmbk(mcv);
  if (usrptr->substt == 0) {
    usrptr->substt = 10;
    prfmsg(10, margc, input);
  } else if (margc == 0) {
    prf("[empty]");
  } else {
    bgncnc();
    while (!endcnc()) {
      char c = cncchr();
      switch (c) {
        case 'X':
          prf("[bye]");
          outprf(usrnum);
          clrprf();
          rstmbk();
          return 0;
        case 'C':
          btutrg(usrnum, 1);
          usrptr->substt = 20;
          prf("[char]");
          break;
        case 'T': rtkick(2, tick); break;
        case 'J':
          btuinj(usrnum, 240);
          btuinj(usrnum, 241);
          break;
        case 'M':
          prf("[mail %d]", NV_msg_send_mailmsg("Sysop", "Probe Module", "Probe", 20, "one", 2));
          break;
        case 'O': prf("[opt %d]", numopt(2, -1, 32767)); break;
        default: prf("[%c]", c); break;
      }
      if (usrptr->substt == 20) break;
    }
  }
  outprf(usrnum);
  clrprf();
  rstmbk();
  return 1;
}

void probe_status() {
  if (status == 4) {
    char buf[BTUICT_MAX];
    int n = btuict(usrnum, buf);
    int again = btuict(usrnum, buf + n);
    prf("[key %d %d %d]", n, n > 0 ? static_cast<unsigned char>(buf[0]) : -1, again);
    if (n == 1 && buf[0] == 'q') {
      btutrg(usrnum, 0);
      btuinj(usrnum, 3);
      usrptr->substt = 10;
    }
  } else if (status == 3) {
    prf("[status 3]");
    outprf(usrnum);
    clrprf();
    dfsthn();
    return;
  } else {
    prf("[event %d]", status);
    if (status == 240) btuinj(usrnum, 242);
  }
  outprf(usrnum);
  clrprf();
}

void probe_shutdown() { shocst("Probe", "Shutting down"); }
void probe_cleanup() { shocst("Probe", usrnum == -1 ? "Clean up" : "Clean up with a user current"); }

module_record record = {"",      nullptr, probe_input,   probe_status, nullptr,
                        nullptr, nullptr, probe_cleanup, nullptr,      probe_shutdown};

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void init__nv_trvnt() {
  stzcpy(record.descrp, gmdnam("NV_TRVNT.MDF"), sizeof record.descrp);
  register_module(&record);
  mcv = opnmsg("NV_TRVNT.MCV");
  dclvda(100);
  shocst("Probe", "Initializing");
}

__attribute__((visibility("default"))) void reload__NV_TRVNT() { ++reloads; }

__attribute__((visibility("default"))) int probe_reloads() { return reloads; }

}  // extern "C"
