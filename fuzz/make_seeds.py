#!/usr/bin/env python3
# Writes the seed corpus of every harness into fuzz/corpus/<name>/ (run from
# anywhere; the seeds are kept in the repository, this shows how they were made).
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(to_system, to_user, from_system, from_user, main_type, minor, list_count, length,
           method=0, timestamp=820454400):
    return struct.pack('<7HIIH', to_system, to_user, from_system, from_user, main_type, minor,
                       list_count, timestamp, length, method)


def message(main_type, body, to_system=1, to_user=1, from_system=2, from_user=1, systems=()):
    head = header(to_system, to_user, from_system, from_user, main_type, 0, len(systems),
                  len(body))
    return head + b''.join(struct.pack('<H', s) for s in systems) + body


def write(name, seeds):
    directory = os.path.join(HERE, 'corpus', name)
    os.makedirs(directory, exist_ok=True)
    for seed_name, data in seeds.items():
        with open(os.path.join(directory, seed_name), 'wb') as f:
            f.write(data)


def u16(n):
    return struct.pack('<H', n)


mail = message(2, b'Title\0Sender #1 @2\r\nDate\r\n\r\nText of the mail.\r\n')
notice = message(15, b'A short notice')
listed = message(26, b'post body', to_system=0, systems=(3, 4, 5))
processed = message(0xFFFF, b'done')
write('packet_walk', {
    'three': mail + notice + listed,
    'damaged_header': mail + b'\x13' * 24 + b'lost body' + notice,
    'cut_short': mail + notice[:30],
    'processed_and_mail': processed + mail,
})
write('header', {
    'email': mail[:24],
    'processed': processed[:24],
    'listed': listed[:24],
})
part = (b'~820454400 stamp line\r\n'
        b'@1     &%^ *555-555-1234 #14400  <|> !$~/?+=\\_ "First System"\r\n'
        b'@2         *555-555-9876 #115200 "Second"\r\n'
        b'@3 :7 #2400 "Third, a name of thirty-nine characters.."\r\n')
delta = b'@2 "Renamed" @3 . @4 *1-2-3 #9600 "New"\r\n'
write('system_list', {
    'part_and_delta': b'\x05' + u16(1) + u16(len(part)) + part + delta,
    'whole_list': b'\x00' + u16(3) + u16(len(part)) + part,
})
connect = b'~820454400\r\n@1 2=1.00 3=0.85\r\n@2 1=1.00 3=2.5\r\n@3 1=0.85 2=2.5 4\r\n'
nodes = b''.join(struct.pack('<3H', s, speed, flags)
                 for s, speed, flags in ((1, 9600, 0x0200), (2, 14400, 0), (3, 2400, 0)))
write('connect_list', {
    'priced': b'\x03' + nodes + b'\x10' + connect,
    'part_file': b'\x00' + b'\x04' + b'~77\r\n@1 2 3 4\r\n@2 1\r\n@3\r\n',
})
write('callout_list', {
    'entries': b'@2 & - %30 /5 #2 (8 )20 "Hub"\r\n@3 = + ~ ; ^ !4 "Other"\r\n',
})
write('bbslist_index', {
    'parts': b'~820454400\r\n1 2 3 255\r\n',
    'group_mode': b':AG\r\n4,5,6\r\n',
})
xtr = (b'!0\r\n@The first sub\r\n#3\r\n$NET1 2001 1 0 2\r\n$NET2 GENERAL 0 4\r\n'
       b'!1\r\n$NET1 2002\r\n!2\r\n$NOWHERE 5\r\n')
write('subs_xtr', {
    'two_networks': u16(len(xtr)) + xtr + b'\x0a' + b'2001 2002\r\n' + b'2001 40\r\n2002 50\r\n',
})
write('subscriber_list', {
    'list': u16(7) + b'2\r\n3\r\n7\r\n70000\r\n3\r\n',
    'scattered': u16(1) + b'systems: 1, 12; 9 and 4 (1)',
})
write('number_list', {
    'lines': u16(12) + b'1\r\n12\r\n65548\r\n',
})
write('gateway_address', {
    'form_one': b'OTHERNET John Smith AT 1234',
    'form_two': b'#5@1234.othernet',
    'quoted': b'``Quoted part`` John @12.OTHERNET',
})
write('startup_tables', {
    'eprogs': b'DECODE1 100 199\r\nLONGNAME12 1 2\r\n\tTABBED 3 4\r\nSHORT 5\r\n',
    'kill': b'5 1234\r\n7\t99\r\n\r\n12\r\n',
})


def name_entry(name, user):
    return name.encode().ljust(31, b'\0') + u16(user)


names = b''.join(name_entry(n, u) for n, u in (('ALICE', 3), ('BOB', 1), ('CAROL', 4),
                                                ('SYSOP', 1)))
write('name_index', {
    'sorted': u16(4) + b'\x01' + b'\x05' + b'carol' + names,
    'uncounted': u16(2) + b'\x03' + b'\x05' + b'SYSOP' + names,
})
