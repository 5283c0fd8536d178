#!/bin/busybox sh
# The guest's init: loads the modules, unpacks the job from the second disk (a tar archive),
# runs its job.sh and powers off. Its output reaches the host on the serial console.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
while read -r module; do
  insmod "/lib/modules/$module.ko" || echo "CRASH-GUEST: insmod $module failed"
done < /lib/modules/order
if tar -x -f /dev/vdb -C /job 2>/dev/null && [ -f /job/job.sh ]; then
  sh /job/job.sh
  echo "CRASH-GUEST: job status $?"
else
  echo "CRASH-GUEST: no job on /dev/vdb"
fi
sync
poweroff -f
