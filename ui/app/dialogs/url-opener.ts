// Opens an address of the product's website. Inside the host the URL opener grant decides;
// in a browser, or when the host could not open it, a new tab serves the same purpose.
import { currentHost } from '../../storage';

export const websiteRoot = 'https://folioloom.app/';

export async function openWebsite(url: string = websiteRoot): Promise<void> {
  const host = currentHost();
  if (host) {
    try {
      await host('open_url', { url });
      return;
    } catch {
      // fall back to the web view's own new tab
    }
  }
  window.open(url, '_blank', 'noopener');
}
