// Talking to the workbench: JSON calls and the stream of changes.

export async function call(path, body) {
  const response = await fetch(path, {
    method: body === undefined ? 'GET' : 'POST',
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response.json().catch(() => ({ error: `HTTP ${response.status}` }));
  if (!response.ok) throw new Error(reply.error || `HTTP ${response.status}`);
  return reply;
}

// Calls onMessage with every message; reconnects when the stream drops.
export function openStream(onMessage, onConnection) {
  const connect = () => {
    const ws = new WebSocket(`ws://${location.host}/api/stream`);
    ws.onopen = () => onConnection(true);
    ws.onmessage = (event) => onMessage(JSON.parse(event.data));
    ws.onclose = () => {
      onConnection(false);
      setTimeout(connect, 1000);
    };
  };
  connect();
}
