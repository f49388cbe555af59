// Date and time texts. One clock serves these, rtkick and hrtval; the server
// drives it from the real clock, the tests by hand.
#ifndef NV_HOST_CLOCK_H_
#define NV_HOST_CLOCK_H_

#ifdef __cplusplus
extern "C" {
#endif

// Today's date, packed DOS-style: (year - 1980) << 9 | month << 5 | day.
int today(void);
// The time of day, packed DOS-style: hours << 11 | minutes << 5 | seconds / 2.
int now(void);
// "MM/DD/YY" for a packed date, in a static buffer.
char* ncedat(int date);
// "HH:MM:SS" for a packed time, in a static buffer (seconds are even).
char* nctime(int time);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_CLOCK_H_
