// Mail: e-mail built from a message of the calling module's message file.
#ifndef NV_HOST_MAIL_H_
#define NV_HOST_MAIL_H_

#include "host/nvformat.h"

#ifdef __cplusplus
extern "C" {
#endif

// Sends addressee an e-mail from sender_name with subject; the body is
// message msgnum of the current message file formatted with the parameters.
// Delivered into the addressee's mailbox (an mbox file under the host's
// MAIL directory). Returns 1 when delivered, 0 when not (logged).
int NV_msg_send_mailmsg_args(const char* addressee, const char* sender_name, const char* subject, int msgnum,
                             const struct nv_arg* args, int nargs);

#ifdef __cplusplus
}

template <class... A>
inline int NV_msg_send_mailmsg(const char* addressee, const char* sender_name, const char* subject,
                               int msgnum, const A&... a) {
  nv_args<A...> p(a...);
  return NV_msg_send_mailmsg_args(addressee, sender_name, subject, msgnum, p.v, p.count());
}
#endif

#endif  // NV_HOST_MAIL_H_
