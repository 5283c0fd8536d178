#!/bin/sh
# Builds the guest of the power-cut check in DIR: the Debian kernel (vmlinuz) and an initramfs
# (initrd.gz) of busybox-static, the kernel modules for virtio disks and the file systems under
# test, and init.sh. The kernel package is fetched with `apt-get download` from apt's signed
# archive (apt checks its checksums) and unpacked with `dpkg-deb -x`: nothing is installed.
# Usage: build_guest.sh DIR
set -eu
dir=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
# Built already, after this script and the guest's init were last changed.
[ -f "$dir/vmlinuz" ] && [ "$dir/initrd.gz" -nt "$here/init.sh" ] &&
  [ "$dir/initrd.gz" -nt "$here/build_guest.sh" ] && exit 0

for tool in apt-get apt-cache dpkg-deb cpio gzip; do
  command -v "$tool" > /dev/null || { echo "build_guest.sh needs $tool" >&2; exit 1; }
done
# The guest has no C library: busybox-static's /bin/busybox names no program interpreter.
busybox=/bin/busybox
[ -f "$busybox" ] && ! readelf -l "$busybox" | grep -q 'program interpreter' ||
  { echo "build_guest.sh needs busybox-static" >&2; exit 1; }

# The kernel that the metapackage names, as Debian's users run it.
package=$(apt-cache depends linux-image-amd64 |
  sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1)
[ -n "$package" ] || { echo "no kernel package behind linux-image-amd64" >&2; exit 1; }
kernel="$dir/kernel"
if [ ! -f "$kernel/$package.stamp" ]; then
  rm -rf "$kernel" && mkdir -p "$kernel"
  (cd "$kernel" && apt-get download "$package" > /dev/null 2>&1) ||
    { echo "apt-get download $package failed" >&2; exit 1; }
  dpkg-deb -x "$kernel"/"$package"_*.deb "$kernel/root"
  rm -f "$kernel"/"$package"_*.deb
  touch "$kernel/$package.stamp"
fi
cp "$kernel"/root/boot/vmlinuz-* "$dir/vmlinuz"
modules=$(echo "$kernel"/root/lib/modules/*)

# Modules in load order, each after what it depends on (read from its .modinfo "depends=").
root="$dir/initramfs"
rm -rf "$root" && mkdir -p "$root/bin" "$root/lib/modules" "$root/proc" "$root/sys" \
  "$root/dev" "$root/mnt" "$root/job" "$root/tmp"
order="$root/lib/modules/order"
: > "$order"
add_module() {
  grep -qx "$1" "$order" && return 0
  ko=$(find "$modules/kernel" -name "$1.ko" | head -n 1)
  [ -n "$ko" ] || { grep -q "/$1.ko" "$modules/modules.builtin" && return 0;
                    echo "module $1 not found" >&2; exit 1; }
  for dep in $(tr '\0' '\n' < "$ko" | sed -n 's/^depends=//p' | tr ',' ' '); do
    add_module "$(echo "$dep" | tr '-' '_')"
  done
  # (sh has no local variables: the calls above changed $ko)
  cp "$(find "$modules/kernel" -name "$1.ko" | head -n 1)" "$root/lib/modules/"
  echo "$1" >> "$order"
}
# crc32c is asked for by name through the crypto API, not as a module dependency; without SSE 4.2
# under TCG its generic form serves ext4, xfs and btrfs.
# vfat's default code page and character set: 437 and ascii.
for module in virtio_pci virtio_blk crc32c_generic ext4 xfs btrfs vfat nls_cp437 nls_ascii loop; do
  add_module "$module"
done

cp "$busybox" "$root/bin/busybox"
cp "$here/init.sh" "$root/init"
chmod 755 "$root/init" "$root/bin/busybox"
(cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 > "$dir/initrd.gz"
