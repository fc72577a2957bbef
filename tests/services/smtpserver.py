#!/usr/bin/python3
"""A real SMTP server for the mail tests, and a reader of what it received.

serve DIR [--starttls CERT KEY] [--ssl CERT KEY] [--login USER PASSWORD] [--only MECHANISM] [--refuse ADDRESS]
      [--unlisted-auth]
    Listens on 127.0.0.1 on a free port, prints "PORT n", keeps every accepted message as DIR/n.eml with its
    envelope in DIR/n.json, and stops when standard input closes. --unlisted-auth leaves AUTH out of the EHLO reply;
    without --login it then refuses AUTH as not enabled (503).
read FILE [FOLDER]
    Prints what Python's email package reads in a kept message, as JSON; writes the attachments into FOLDER as
    1, 2, ... when given.
"""

import asyncio
import email
import email.policy
import hashlib
import json
import os
import socket
import ssl
import sys


def serve(args):
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult, LoginPassword

    folder = args[0]
    options = {}
    i = 1
    while i < len(args):
        name = args[i]
        if name in ('--starttls', '--ssl', '--login'):
            options[name] = (args[i + 1], args[i + 2])
            i += 3
        elif name == '--unlisted-auth':
            options[name] = True
            i += 1
        else:
            options[name] = args[i + 1]
            i += 2

    class Keeper:
        count = 0

        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if address == options.get('--refuse'):
                return '550 5.1.1 No such user here'
            envelope.rcpt_tos.append(address)
            return '250 OK'

        async def handle_DATA(self, server, session, envelope):
            Keeper.count += 1
            base = os.path.join(folder, str(Keeper.count))
            with open(base + '.eml', 'wb') as f:
                f.write(envelope.original_content)
            with open(base + '.json', 'w') as f:
                json.dump({'from': envelope.mail_from, 'to': envelope.rcpt_tos}, f)
            return '250 Message accepted'

    class Unlisted(Keeper):
        async def handle_EHLO(self, server, session, envelope, hostname, responses):
            session.host_name = hostname
            return [r for r in responses if not r.startswith('250-AUTH')]

    # Without --login it refuses AUTH as a server without sign-in does (Postfix's words), not as a wrong password.
    class WithoutSignIn(Unlisted):
        async def handle_AUTH(self, server, session, envelope, args):
            return '503 5.5.1 Error: authentication not enabled'

    def authenticator(server, session, envelope, mechanism, auth_data):
        user, password = options['--login']
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login.decode('utf-8') == user
              and auth_data.password.decode('utf-8') == password)
        return AuthResult(success=ok, handled=False)

    probe = socket.socket()
    probe.bind(('127.0.0.1', 0))
    port = probe.getsockname()[1]
    probe.close()

    params = {}
    context = None
    for name in ('--starttls', '--ssl'):
        if name in options:
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(*options[name])
    if '--starttls' in options:
        params.update(tls_context=context, require_starttls=True)
    if '--login' in options:
        params.update(authenticator=authenticator, auth_required=True,
                      auth_require_tls='--starttls' in options)
        if '--only' in options:
            params['auth_exclude_mechanism'] = [m for m in ('PLAIN', 'LOGIN') if m != options['--only']]
    handler = (Keeper() if '--unlisted-auth' not in options else Unlisted() if '--login' in options
               else WithoutSignIn())
    controller = Controller(handler, hostname='127.0.0.1', port=port, server_hostname='localhost',
                            ssl_context=context if '--ssl' in options else None, **params)
    controller.start()
    print('PORT', port, flush=True)
    sys.stdin.read()
    controller.stop()


def read(path, folder=None):
    with open(path, 'rb') as f:
        raw = f.read()
    message = email.message_from_bytes(raw, policy=email.policy.default)
    body = message.get_body(preferencelist=('plain',))
    attachments = []
    for part in message.iter_attachments():
        data = part.get_payload(decode=True)
        if folder:
            with open(os.path.join(folder, str(len(attachments) + 1)), 'wb') as f:
                f.write(data)
        attachments.append({'name': part.get_filename(), 'type': part.get_content_type(),
                            'sha256': hashlib.sha256(data).hexdigest(), 'size': len(data)})
    lines = raw.split(b'\r\n')
    print(json.dumps({
        'from': str(message['From']),
        'to': str(message['To']),
        'subject': str(message['Subject']),
        'body': body.get_content() if body is not None else None,
        'attachments': attachments,
        'longestLine': max(len(line) for line in lines),
        'bareLineFeeds': raw.replace(b'\r\n', b'').count(b'\n'),
        'defects': [str(d) for d in message.defects],
    }, ensure_ascii=False))


if __name__ == '__main__':
    asyncio.set_event_loop(asyncio.new_event_loop())
    if sys.argv[1] == 'serve':
        serve(sys.argv[2:])
    else:
        read(*sys.argv[2:4])
