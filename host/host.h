// Everything a module may call of its host, in one include.
#ifndef NV_HOST_HOST_H_
#define NV_HOST_HOST_H_

#include "host/channel.h"
#include "host/clock.h"
#include "host/dfa.h"
#include "host/files.h"
#include "host/forms.h"
#include "host/input.h"
#include "host/keys.h"
#include "host/mail.h"
#include "host/messages.h"
#include "host/modules.h"
#include "host/notices.h"
#include "host/nvformat.h"
#include "host/output.h"
#include "host/text.h"
#include "host/users.h"

#endif  // NV_HOST_HOST_H_
