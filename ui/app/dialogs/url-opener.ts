// Opens an address of the product's website. Inside the host the URL opener grant decides;
// in a browser a new tab serves the same purpose.

interface HostBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
}

export const websiteRoot = 'https://folioloom.app/';

export async function openWebsite(url: string = websiteRoot): Promise<void> {
  const host = (globalThis as { folioloomHost?: HostBridge }).folioloomHost;
  if (host) {
    await host.invoke('open_url', { url });
    return;
  }
  window.open(url, '_blank', 'noopener');
}
